#include "platform/win/gui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <memory>

namespace win::gui {
namespace {

constexpr const char* kRtfMime = "text/rtf";
constexpr const char* kMetafileMime = "application/x-fernlink-metafilepict";
constexpr const char* kOtherMimePrefix = "application/x-fernlink-clipboard-";

QImage ToImage(const Bitmap& bitmap) {
    QImage image(bitmap.width, bitmap.height, QImage::Format_RGB32);
    for (int y = 0; y < bitmap.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.width; ++x)
            line[x] = 0xFF000000u | bitmap.pixels[static_cast<std::size_t>(y * bitmap.width + x)];
    }
    return image;
}

Bitmap FromImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    Bitmap bitmap{image.width(), image.height(), {}};
    bitmap.pixels.reserve(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            bitmap.pixels.push_back(line[x] & 0x00FFFFFFu);
    }
    return bitmap;
}

QByteArray Bytes(const ClipboardData& data) {
    const auto& text = std::get<std::string>(data);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string String(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

UINT RichTextFormat() {
    static const UINT format = RegisterClipboardFormat("Rich Text Format");
    return format;
}

ClipboardContents QtClipboard::Read() {
    ClipboardContents contents;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return contents;
    if (data->hasText()) contents[CF_TEXT] = data->text().toStdString();
    if (data->hasImage()) {
        const auto image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull()) contents[CF_BITMAP] = FromImage(image);
    }
    if (data->hasFormat(kRtfMime)) contents[RichTextFormat()] = String(data->data(kRtfMime));
    if (data->hasFormat(kMetafileMime))
        contents[CF_METAFILEPICT] = String(data->data(kMetafileMime));
    for (const QString& mime : data->formats()) {
        if (!mime.startsWith(QLatin1String(kOtherMimePrefix))) continue;
        bool ok = false;
        const UINT format = mime.mid(static_cast<qsizetype>(strlen(kOtherMimePrefix))).toUInt(&ok);
        if (ok) contents[format] = String(data->data(mime));
    }
    return contents;
}

void QtClipboard::Write(ClipboardContents contents) {
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, value] : contents) {
        if (format == CF_BITMAP) {
            if (const auto* bitmap = std::get_if<Bitmap>(&value))
                data->setImageData(ToImage(*bitmap));
        } else if (format == CF_TEXT) {
            data->setText(QString::fromStdString(std::get<std::string>(value)));
        } else if (format == RichTextFormat()) {
            data->setData(kRtfMime, Bytes(value));
        } else if (format == CF_METAFILEPICT) {
            data->setData(kMetafileMime, Bytes(value));
        } else if (std::holds_alternative<std::string>(value)) {
            data->setData(QString::fromLatin1(kOtherMimePrefix) + QString::number(format),
                          Bytes(value));
        }
    }
    QGuiApplication::clipboard()->setMimeData(data.release());  // the clipboard owns it
}

}  // namespace win::gui
