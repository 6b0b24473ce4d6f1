// Links one library and does nothing: what the program needs at run time is what the library
// brings.
int main() {
    return 0;
}
