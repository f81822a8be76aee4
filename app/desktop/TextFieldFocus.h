// The text field that has a window's keyboard focus, and ending its editing the way the tray's
// Escape and outside-click handlers do. Text fields are QLineEdit, QTextEdit and QPlainTextEdit.
// Main thread only.
#pragma once

class QWidget;

namespace zorvan::desktop {

// The window's focus widget when it is a text field (or the viewport's editor); else nullptr.
QWidget* focusedTextField(QWidget* window);
// Whether the field has a non-empty selection.
bool hasTextSelection(QWidget* field);
// Whether the field has typing to undo.
bool canUndoTyping(QWidget* field);
// Clears the selection (the cursor goes to the start) and takes the focus away, which ends
// editing; the window then has no focus widget.
void endTextEditing(QWidget* field);

}  // namespace zorvan::desktop
