#pragma once

// The grouped form the application panes are made of: sections, each an optional header over a
// rounded plate of rows, on the window's own background (the scroll area draws none), scrolling
// vertically when the pane is taller than the window.
//
// A plate draws a hairline between consecutive visible rows, so hiding a row (a state that shows
// nothing) leaves no empty line behind. The small widgets below are the rows' parts: texts in a
// text style and a foreground or tone (plain text, never markup), symbols and buttons whose label
// is their accessible name. Colours are read from the palette when painting, so a change between
// light and dark shows at once. Main thread only.

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

#include "app/settings/logic/PaneRows.h"
#include "app/shell/text/TextStyles.h"
#include "app/shell/viewmodel/UrlOpener.h"

namespace zorvan::settings {

class SettingsFormSection;

class SettingsForm final : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr int kMargin = 20;
  static constexpr int kSectionSpacing = 18;

  explicit SettingsForm(QWidget* parent = nullptr);

  // A new section at the end; no header when `header` is empty.
  SettingsFormSection* addSection(const QString& header = {});

 private:
  QVBoxLayout* m_sections;
};

class SettingsFormSection final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowPadding = 10;
  static constexpr qreal kCornerRadius = 8;

  SettingsFormSection(const QString& header, QWidget* parent = nullptr);

  QLabel* header() const { return m_header; }
  // `row` joins the plate, full width; returns it.
  template <typename Row>
  Row* addRow(Row* row) {
    addRowWidget(row);
    return row;
  }
  // A row of `parts` side by side, left-aligned and vertically centred, `spacing` apart.
  QWidget* addLine(std::initializer_list<QWidget*> parts, int spacing = 8);

 private:
  void addRowWidget(QWidget* row);

  QLabel* m_header = nullptr;
  QWidget* m_plate;
  QVBoxLayout* m_rows;
};

// A text in a tone: the plain or secondary foreground, or the system green or orange.
class ToneLabel final : public QLabel {
  Q_OBJECT

 public:
  ToneLabel(PaneTone tone, QWidget* parent = nullptr);
  void setTone(PaneTone tone);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PaneTone m_tone;
};

// A symbol of the application's set, `size` pixels square, in a tone or the accent colour.
class FormSymbol final : public QWidget {
  Q_OBJECT

 public:
  enum class Colour { accent, green, secondary };

  FormSymbol(QString name, int size, Colour colour, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {m_size, m_size}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_name;
  int m_size;
  Colour m_colour;
};

// A wrapping plain text in `style`, coloured by `tone`.
ToneLabel* formText(const QString& text, shell::TextStyle style, PaneTone tone,
                    QWidget* parent = nullptr);
// A push button showing `text` literally, with `text` as its accessible name.
QPushButton* formButton(const QString& text, QWidget* parent = nullptr);
// Shows a model's value on a checkable control without acting on it again (no toggled()).
void setCheckedQuietly(QAbstractButton& button, bool checked);
// The pane's root: `pane` named `objectName`, filled by a new form, which is returned.
SettingsForm* addSettingsForm(QWidget& pane, const char* objectName);
// A link (a flat button) that hands `url` to `opener`, or `title` as plain text when there is no
// address to open; named `objectName`.
QWidget* linkOrText(const QString& title, const std::optional<QUrl>& url, shell::UrlOpener& opener,
                    const char* objectName);
// A row with `label` on the left and `value` (a plain text) on the right.
QWidget* formLabelledRow(const QString& label, QLabel* value, QWidget* parent = nullptr);

}  // namespace zorvan::settings
