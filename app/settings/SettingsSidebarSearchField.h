#pragma once

// The sidebar's own search field: a magnifier (painted, so assistive technology skips it), a
// plain text field and, while the field holds any
// text (spaces too), a clear button, on a rounded background with a faint outline.
//
// The field's placeholder and accessible name are the application text "searchSettings"; the
// clear button's accessible name and tooltip "clearSearch". Clearing empties the field.
// textChanged() follows every edit; setText() shows a text set elsewhere (no signal when it is
// the text already shown).
//
// Main thread only.

#include <QLineEdit>
#include <QWidget>

#include "app/settings/SidebarSymbolButton.h"
#include "contracts/AppLanguage.h"

namespace zorvan::settings {

class SettingsSidebarSearchField final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsSidebarSearchField(contracts::AppLanguage language, QWidget* parent = nullptr);

  QLineEdit* lineEdit() const { return m_edit; }
  SidebarSymbolButton* clearButton() const { return m_clear; }
  QString text() const { return m_edit->text(); }
  void setText(const QString& text);
  void retranslate(contracts::AppLanguage language);

 signals:
  void textChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLineEdit* m_edit;
  SidebarSymbolButton* m_clear;
};

}  // namespace zorvan::settings
