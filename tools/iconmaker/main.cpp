// Writes the program's icon as a PNG file, for the desktop entry: vriconmaker FILE [SIZE].
#include "app/app_icon.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vriconmaker FILE [SIZE]\n");
        return 2;
    }
    const int size = argc > 2 ? std::atoi(argv[2]) : 256;
    if (!mdlIcon::DrawAppIcon(size > 0 ? size : 256).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
