/*
 * Finds which of the three Qt text editors holds the focus, mapping a viewport back to its editor,
 * then queries the editor or ends its editing by casting to each type in turn. Each helper accepts
 * nullptr or a widget that is not a text field, and then does nothing or answers false.
 */
#include "app/desktop/TextFieldFocus.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace zorvan::desktop {
namespace {

QWidget* asTextField(QWidget* widget) {
  if (widget == nullptr) return nullptr;
  if (qobject_cast<QLineEdit*>(widget) != nullptr || qobject_cast<QTextEdit*>(widget) != nullptr ||
      qobject_cast<QPlainTextEdit*>(widget) != nullptr) {
    return widget;
  }
  // The editors of QTextEdit and QPlainTextEdit take focus through their viewport.
  QWidget* parent = widget->parentWidget();
  // Focus on a viewport child is reported as its QTextEdit or QPlainTextEdit, so callers get the
  // editor and can cast it directly.
  if (parent != nullptr && (qobject_cast<QTextEdit*>(parent) != nullptr ||
                            qobject_cast<QPlainTextEdit*>(parent) != nullptr)) {
    return parent;
  }
  return nullptr;
}

}  // namespace

QWidget* focusedTextField(QWidget* window) {
  if (window == nullptr) return nullptr;
  // focusWidget() gives the window's focus child even while the window is not active.
  return asTextField(window->focusWidget());
}

bool hasTextSelection(QWidget* field) {
  if (auto* line = qobject_cast<QLineEdit*>(field)) return line->hasSelectedText();
  if (auto* text = qobject_cast<QTextEdit*>(field)) return text->textCursor().hasSelection();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return plain->textCursor().hasSelection();
  return false;
}

bool canUndoTyping(QWidget* field) {
  if (auto* line = qobject_cast<QLineEdit*>(field)) return line->isUndoAvailable();
  if (auto* text = qobject_cast<QTextEdit*>(field)) return text->document()->isUndoAvailable();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
    return plain->document()->isUndoAvailable();
  }
  return false;
}

void endTextEditing(QWidget* field) {
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    line->deselect();
    line->setCursorPosition(0);
  } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
    // setPosition without KeepAnchor collapses the selection, so the two text editors need no
    // separate deselect.
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(0);
    text->setTextCursor(cursor);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
    QTextCursor cursor = plain->textCursor();
    cursor.setPosition(0);
    plain->setTextCursor(cursor);
  }
  if (field != nullptr) {
    field->clearFocus();
    // clearFocus() keeps the window's focus widget when the window is not active.
    if (QWidget* window = field->window(); window->focusWidget() == field) window->setFocus();
  }
}

}  // namespace zorvan::desktop
