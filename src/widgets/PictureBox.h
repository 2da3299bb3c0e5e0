#pragma once

#include <QImage>
#include <QScrollArea>
#include <optional>
#include <string>

class QLabel;

namespace oruk::gui {

// A program's picture: at its own size ("1 : 1", scrolled when larger than the box) or fitted
// into the box.
class PictureBox : public QScrollArea {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void SetPicture(const std::string& bytes); // the stored bytes; empty = none
    const std::string& Bytes() const { return bytes_; }
    bool HasPicture() const { return !image_.isNull(); }
    void SetOwnSize(bool on);
    bool OwnSize() const { return ownSize_; }
    QSize ShownSize() const; // the picture as drawn now

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Layout();
    QLabel* label_;
    std::string bytes_;
    QImage image_;
    bool ownSize_ = false;
};

// The system's file dialog for a picture; the file's bytes, or nothing when the operator cancels
// or the file is refused (with a message saying why).
std::optional<std::string> ChoosePicture(QWidget* parent);

} // namespace oruk::gui
