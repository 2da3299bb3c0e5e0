#pragma once

#include <QString>

class QWidget;

namespace oruk::gui {

// The file choices of the function rows (user settings, program items): the system's file
// dialog. An empty text when the operator cancels.

// Programs on Linux carry no extension; the filters keep the choice among things that run.
QString ProgramFileFilter();
QString AnyFileFilter();

// A program to run ("設定執行程式或功能"), starting beside the current one or in /usr/bin.
QString ChooseProgramFile(QWidget* parent, const QString& current);
// Any file as the parameter ("設定參數或外部檔案"), starting in the home folder.
QString ChooseParameterFile(QWidget* parent);

} // namespace oruk::gui
