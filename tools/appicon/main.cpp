// Build-time renderer of the application icon for the desktop's icon theme: one PNG per size,
// laid out as the hicolor theme wants them.
//
//   oruk_appicon <icon.svg> <theme folder> <icon name> <size>...
//   writes <theme folder>/<size>x<size>/apps/<icon name>.png

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: oruk_appicon <icon.svg> <theme folder> <icon name> <size>...\n");
        return 2;
    }
    // Drawing needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);

    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "oruk_appicon: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::filesystem::path theme = argv[2];
    const std::string name = argv[3];
    for (int i = 4; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "oruk_appicon: not an icon size: %s\n", argv[i]);
            return 2;
        }
        const std::string sizeDir = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = theme / sizeDir / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const std::filesystem::path file = dir / (name + ".png");
        if (ec || !image.save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "oruk_appicon: cannot write %s\n", file.string().c_str());
            return 1;
        }
    }
    return 0;
}
