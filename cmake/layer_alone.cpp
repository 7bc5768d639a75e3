// A program of nothing but main: the build links each layer into one
// with the layers below it, so that a call into a higher layer fails the
// build (see CMakeLists.txt).
int main() { return 0; }
