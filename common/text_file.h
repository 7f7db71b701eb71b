// Files of the working directory and the console, as text records.
//
// Every program opens its files by name with open_or_create, which never fails on a missing
// file (it is created empty) and never shortens an existing one: a file opened for writing is
// cut only right after the first record the run writes to it. Each record is handed to the
// operating system with one write call as soon as it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// State of the free-format reader of one file: where the next read statement starts.
struct FreeFormatReader {
    std::string buffer;         // bytes read from the file and not yet taken as records
    std::size_t buffer_pos = 0;
    bool at_end = false;        // the file has no more bytes
    std::string record;         // the record the last read statement touched
    std::size_t record_pos = 0; // where in that record the statement stopped
};

// One open file (or a console stream). Lives in a fixed table for the whole run.
struct TextFile {
    std::string path;        // full path name, reported in input-error messages
    int fd = -1;
    bool can_read = false;
    bool can_write = false;
    bool cut_pending = false; // set on open for writing; the first record written clears it
    bool console = false;     // standard output: never cut
    int read_open_error = 0;  // why the file could not be opened for reading (errno), else 0
    std::int64_t write_offset = 0;
    FreeFormatReader reader;
};

// Opens the named file of the working directory for reading and writing, creating it empty
// when missing. Leading and trailing blanks (and trailing zero bytes) of the name are ignored.
// A file that cannot be opened for writing is opened for reading only, and the other way round.
TextFile& open_or_create(std::string_view name);

// True when a file of that name (blanks around it ignored) exists in the working directory.
bool file_exists(std::string_view name);

// Closes the file. Writes nothing and never shortens it. Closing a closed file does nothing.
void close_file(TextFile& file);

// Closes every open file; the run endings call it.
void close_all_files();

// The console output stream, written through the same writers as files.
TextFile& standard_output();

// Writes the bytes as they stand (no record end) to standard output; a refused write ends the
// run with the write error naming standard output.
void write_to_standard_output(std::string_view bytes);

// Writes one record (the bytes given, then CR LF) at the file's position with one write call;
// the first record of the run then cuts the file right after itself. A refused write ends the
// run with the write error.
void write_record(TextFile& file, std::string_view bytes);

// Cuts the file to 0 bytes now, for a run whose result is no record at all (a file that is
// merely never written to keeps its earlier content).
void empty_file(TextFile& file);

// Takes the next record of the file into file.reader.record (its line feed, and a carriage
// return right before it, dropped). Returns false at the end of the file; a last line without
// a line feed is never taken. Holding a record may fail to allocate (std::bad_alloc); the read
// statement ends the run for it.
bool next_record(TextFile& file);

}  // namespace common
