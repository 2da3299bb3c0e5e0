#pragma once

#include "GuiFixture.h"
#include "widgets/MeMsag.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <memory>

namespace oruk::test {

// What the next "列印到 PDF 檔案" dialog showed.
struct PdfDialogSeen {
    bool seen = false;
    QString title, folder, proposed;
};

// Answers the next PDF file dialog: keeps what it proposes, then types `name` into its name box
// (the proposal stays when name is empty) and accepts, or cancels. `then` runs right after the
// answer, to meet what comes next (a question, another dialog).
inline std::shared_ptr<PdfDialogSeen> AnswerPdfDialog(const QString& name = {}, bool cancel = false,
                                                      std::function<void()> then = {}) {
    auto seen = std::make_shared<PdfDialogSeen>();
    OnNextModal<QFileDialog>([=](QFileDialog* d) {
        seen->seen = true;
        seen->title = d->windowTitle();
        seen->folder = d->directory().absolutePath();
        auto* box = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        seen->proposed = box ? box->text() : QString();
        if (then)
            then();
        if (cancel) {
            d->reject();
            return;
        }
        if (box && !name.isEmpty()) {
            // Typing deselects the proposed file in the list (the name box has the focus then);
            // the file the list still selects would otherwise win over the typed name.
            for (auto* view : d->findChildren<QAbstractItemView*>())
                view->clearSelection();
            box->setText(name);
        }
        static_cast<QDialog*>(d)->accept();
    });
    return seen;
}

// Answers the next message dialog (yes / 確  定 when yes) and keeps its text.
inline std::shared_ptr<QString> AnswerMessage(bool yes, std::function<void()> then = {}) {
    auto text = std::make_shared<QString>();
    OnNextModal<gui::TMeMsag>([=](gui::TMeMsag* m) {
        *text = m->Memo1->toPlainText();
        if (then)
            then();
        (yes || !m->Button2->isVisible() ? (m->Button1->isVisible() ? m->Button1 : m->Button3) : m->Button2)
            ->click();
    });
    return text;
}

// What the next print preview showed.
struct PreviewSeen {
    bool seen = false;
    QString title;
    int pages = -1;
};

// Answers the next print preview: keeps its title and page count, then clicks its print button
// (found by Qt's own caption for it) or closes it.
inline std::shared_ptr<PreviewSeen> AnswerPreview(bool print, std::function<void()> then = {}) {
    auto seen = std::make_shared<PreviewSeen>();
    OnNextModal<QPrintPreviewDialog>([=](QPrintPreviewDialog* d) {
        seen->seen = true;
        seen->title = d->windowTitle();
        if (auto* pages = d->findChild<QPrintPreviewWidget*>())
            seen->pages = pages->pageCount();
        if (then)
            then();
        if (!print) {
            d->close();
            return;
        }
        const QString caption = QCoreApplication::translate("QPrintPreviewDialog", "Print");
        for (auto* bar : d->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (a->text() == caption)
                    if (QWidget* button = bar->widgetForAction(a)) {
                        QTest::mouseClick(button, Qt::LeftButton);
                        return;
                    }
        ADD_FAILURE() << "the preview has no print button";
        d->close();
    });
    return seen;
}

} // namespace oruk::test
