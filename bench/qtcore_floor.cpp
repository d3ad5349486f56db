// The floor of bench_ini: a program that loads Qt Core, as oppsett-ini does,
// and does nothing else.
#include <QString>

int main(int argc, char** argv) { return argc > 1 && QString::fromUtf8(argv[1]).isEmpty() ? 1 : 0; }
