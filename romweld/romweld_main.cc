// romweld takes no arguments; anything on the command line is ignored.
#include "romweld/romweld.h"

int main() { return RunRomweld(); }
