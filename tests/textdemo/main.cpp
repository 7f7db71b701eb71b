// Test-only program that exercises the text layer (filled in with the text layer itself).
int main() { return 0; }
