/*
 * Shows one picture inside a scroll area through a centred label, either at its own size or fitted
 * to the box. SetPicture keeps the raw bytes and decodes them. Layout redraws the label after a
 * new picture, a change of mode, or a resize while fitting. ChoosePicture reads a file through
 * ReadPictureFile and returns its bytes only when Qt can decode them as an image.
 */
#include "widgets/PictureBox.h"

#include "programs/ProgramPicture.h"
#include "widgets/MeMsag.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QResizeEvent>

namespace oruk::gui {

PictureBox::PictureBox(QWidget* parent) : QScrollArea(parent), label_(new QLabel) {
    label_->setObjectName(QStringLiteral("PictureLabel"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setBackgroundRole(QPalette::Base);
    setBackgroundRole(QPalette::Base);
    setAlignment(Qt::AlignCenter);
    setWidget(label_);
    setMinimumSize(160, 120);
}

void PictureBox::SetPicture(const std::string& bytes) {
    bytes_ = bytes;
    // Empty or undecodable bytes give a null image, but the bytes are still kept for Bytes().
    image_ = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    Layout();
}

void PictureBox::SetOwnSize(bool on) {
    ownSize_ = on;
    Layout();
}

QSize PictureBox::ShownSize() const {
    // The device-independent size divides by the pixmap's device pixel ratio, giving the size as
    // laid out on screen.
    return image_.isNull() ? QSize() : label_->pixmap().deviceIndependentSize().toSize();
}

void PictureBox::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    // At its own size the picture does not depend on the box, so a resize needs no new layout.
    if (!ownSize_)
        Layout();
}

void PictureBox::Layout() {
    if (image_.isNull()) {
        label_->clear();
        // With no picture, the label still fills the viewport, so the box shows its base colour
        // throughout.
        label_->resize(viewport()->size());
        return;
    }
    QImage shown = image_;
    if (!ownSize_) {
        // Fitted into the box, keeping the picture's proportions.
        const QSize room = viewport()->size() - QSize(4, 4);
        if (room.width() > 0 && room.height() > 0)
            shown = image_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    label_->setPixmap(QPixmap::fromImage(shown));
    // When fitting, the label is at least the viewport's size, so the picture stays centred. At
    // its own size the label takes the picture's size, and the area scrolls when the picture is
    // larger.
    label_->resize(shown.size().expandedTo(ownSize_ ? QSize() : viewport()->size()));
}

std::optional<std::string> ChoosePicture(QWidget* parent) {
    const QString file =
        QFileDialog::getOpenFileName(parent, QStringLiteral("選擇療程照片"), QDir::homePath(),
                                     QStringLiteral("圖片 (*.png *.jpg *.jpeg *.bmp *.gif);;All Files (*)"));
    if (file.isEmpty())
        return std::nullopt;
    // The native-separator form is used only in the messages shown to the operator.
    const std::string name = QDir::toNativeSeparators(file).toStdString();
    PictureFile read = ReadPictureFile(file.toStdString());
    if (read.error != PictureFileError::None) {
        ShowMsg(parent, MsgType::InformCaution, QString::fromStdString(PictureFileMessage(read.error, name)));
        return std::nullopt;
    }
    // A file can be read yet hold no image that Qt can decode.
    if (QImage::fromData(reinterpret_cast<const uchar*>(read.bytes.data()),
                         static_cast<int>(read.bytes.size()))
            .isNull()) {
        ShowMsg(parent, MsgType::InformCaution, QString::fromStdString(NotAPictureMessage(name)));
        return std::nullopt;
    }
    return std::move(read.bytes);
}

} // namespace oruk::gui
