// Reading numbers back from the programs' reports in the tests.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace relatives_test {

// The records of a report, without their CR LF.
inline std::vector<std::string> records(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// The blank-separated words of a record.
inline std::vector<std::string> words(std::string_view record) {
    std::istringstream in{std::string(record)};
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The input file of the nested design, one value a line.
inline std::string design_input(double mean, double va, double vd, double vec, double ves,
                                int sires, int dams, int offspring) {
    std::ostringstream out;
    out << mean << "\r\n" << va << "\r\n" << vd << "\r\n" << vec << "\r\n" << ves << "\r\n"
        << sires << "\r\n" << dams << "\r\n" << offspring << "\r\n";
    return out.str();
}

}  // namespace relatives_test
