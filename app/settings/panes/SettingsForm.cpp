/*
 * Builds the grouped form the settings panes are made of: a scroll area whose content is a
 * vertical stack of sections kept above a trailing stretch. Each section is an optional headline
 * over a plate that paints its own rounded fill, outline and row separators. Rows are reparented
 * into the plate, so the plate's paint loop finds them among its own children. The free functions
 * make the parts rows are built from: tone-coloured plain labels, palette-coloured symbols,
 * buttons, link-or-text widgets and label-value rows. Their colours are resolved from the current
 * palette at paint time.
 */
#include "app/settings/panes/SettingsForm.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStyle>

#include "app/panel/LinkButton.h"
#include "app/panel/logic/UITheme.h"
#include "app/settings/logic/PlainText.h"
#include "app/shell/icons/Symbols.h"

namespace zorvan::settings {
namespace {

// The trailing return covers a value outside the enum's named cases and falls back to the plain
// window text.
QColor toneColour(const QPalette& palette, PaneTone tone) {
  switch (tone) {
    case PaneTone::plain:
      return palette.color(QPalette::WindowText);
    case PaneTone::secondary:
      return panel::UITheme::foreground(palette, panel::UITheme::Foreground::secondary);
    case PaneTone::green:
      return panel::UITheme::green(palette);
    case PaneTone::orange:
      return panel::UITheme::orange(palette);
  }
  return palette.color(QPalette::WindowText);
}

// The rounded plate behind a section's rows, with hairlines between the visible ones.
class FormPlate final : public QWidget {
 public:
  explicit FormPlate(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    QColor fill = colours.color(QPalette::Base);
    // On a dark window the base is darker than the window; a plate must stand out above it.
    if (colours.color(QPalette::Window).lightness() < 128) fill = fill.lighter(135);
    QPainterPath plate;
    // Insetting by half a pixel puts the one-pixel outline on pixel centres, so it is not clipped
    // at the widget's edges.
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                         SettingsFormSection::kCornerRadius, SettingsFormSection::kCornerRadius);
    painter.fillPath(plate, fill);
    QColor line = colours.color(QPalette::WindowText);
    line.setAlphaF(0.1f);
    // Width 0 is Qt's cosmetic pen, one device pixel wide whatever the transform.
    painter.setPen(QPen(line, 0));
    painter.strokePath(plate, painter.pen());
    const QWidget* previous = nullptr;
    // Children come in the order they were parented, which addRowWidget keeps equal to layout
    // order. Non-widget children such as the rows' layout, and hidden rows, are skipped, so a
    // separator falls only between two consecutive visible rows.
    for (const QObject* child : children()) {
      const auto* row = qobject_cast<const QWidget*>(child);
      if (row == nullptr || row->isHidden()) continue;
      if (previous != nullptr) {
        // bottom() is the last pixel row of the previous row, so bottom() + 1 starts the gap. For
        // example, bottom 39 and next top 60 (a gap of 20, the rows' spacing) give y = (40 + 60) /
        // 2 = 50.
        const qreal y = (previous->geometry().bottom() + 1 + row->geometry().top()) / 2.0;
        // The separator is inset by kRowPadding on both sides, matching the rows' layout margins.
        painter.drawLine(QPointF(SettingsFormSection::kRowPadding, y),
                         QPointF(width() - SettingsFormSection::kRowPadding, y));
      }
      previous = row;
    }
  }
};

}  // namespace

SettingsForm::SettingsForm(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // Tab goes straight to the form's controls; the wheel still scrolls.
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(true);
  // Only vertical scrolling; with a resizable widget the content follows the viewport's width.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The form shows the window's background through it.
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(this);
  content->setAutoFillBackground(false);
  m_sections = new QVBoxLayout(content);
  // The top margin is half the others.
  m_sections->setContentsMargins(kMargin, kMargin / 2, kMargin, kMargin);
  m_sections->setSpacing(kSectionSpacing);
  // The trailing stretch keeps sections packed at the top when the form is shorter than the
  // viewport.
  m_sections->addStretch(1);
  setWidget(content);
}

SettingsFormSection* SettingsForm::addSection(const QString& header) {
  auto* section = new SettingsFormSection(header, widget());
  // Inserting at count() - 1 places the section just before the trailing stretch, so sections keep
  // their call order and the stretch stays last.
  m_sections->insertWidget(m_sections->count() - 1, section);
  return section;
}

// m_plate is declared before m_rows, so the plate exists when its layout is created on it.
SettingsFormSection::SettingsFormSection(const QString& header, QWidget* parent)
    : QWidget(parent), m_plate(new FormPlate(this)), m_rows(new QVBoxLayout(m_plate)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  // An empty header makes no label, and header() then returns null.
  if (!header.isEmpty()) {
    m_header = formText(header, shell::TextStyle::headline, PaneTone::plain, this);
    // The header is indented by kRowPadding so its text lines up with the row texts inside the
    // plate.
    m_header->setContentsMargins(kRowPadding, 0, kRowPadding, 0);
    layout->addWidget(m_header);
  }
  layout->addWidget(m_plate);
  m_rows->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
  // Twice the padding between rows leaves kRowPadding on each side of the separator drawn midway
  // in the gap.
  m_rows->setSpacing(2 * kRowPadding);
}

void SettingsFormSection::addRowWidget(QWidget* row) {
  // The row must become the plate's child, since FormPlate finds the rows to separate among its
  // children.
  row->setParent(m_plate);
  m_rows->addWidget(row);
}

QWidget* SettingsFormSection::addLine(std::initializer_list<QWidget*> parts, int spacing) {
  auto* line = new QWidget(m_plate);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* part : parts) layout->addWidget(part, 0, Qt::AlignVCenter);
  // The stretch after the parts keeps them left-aligned.
  layout->addStretch(1);
  addRowWidget(line);
  return line;
}

ToneLabel::ToneLabel(PaneTone tone, QWidget* parent) : QLabel(parent), m_tone(tone) {
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
}

void ToneLabel::setTone(PaneTone tone) {
  // An unchanged tone skips the repaint.
  if (m_tone == tone) return;
  m_tone = tone;
  update();
}

void ToneLabel::paintEvent(QPaintEvent*) {
  // QLabel's own drawing call with the window text replaced keeps its alignment and wrapping.
  QPainter painter(this);
  QPalette colours = palette();
  // The tone's colour is looked up from the current palette on every paint, so a palette change
  // recolours the text without a setTone call.
  colours.setColor(QPalette::WindowText, toneColour(palette(), m_tone));
  // visualAlignment mirrors left and right for right-to-left layouts.
  int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
  if (wordWrap()) flags |= Qt::TextWordWrap;
  // Passing isEnabled() lets the style draw disabled text from the palette's disabled group.
  style()->drawItemText(&painter, contentsRect(), flags, colours, isEnabled(), text(),
                        QPalette::WindowText);
}

FormSymbol::FormSymbol(QString name, int size, Colour colour, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_size(size), m_colour(colour) {
  setFixedSize(size, size);
}

void FormSymbol::paintEvent(QPaintEvent*) {
  const QPalette& colours = palette();
  // The accent is the palette's Highlight, green comes from the theme, and every other value takes
  // the secondary foreground.
  const QColor colour = m_colour == Colour::accent  ? colours.color(QPalette::Highlight)
                        : m_colour == Colour::green ? panel::UITheme::green(colours)
                                                    : toneColour(colours, PaneTone::secondary);
  QPainter painter(this);
  // The device pixel ratio is passed so the symbol image can be rendered at the screen's density.
  painter.drawImage(QPointF(0, 0),
                    shell::symbolImage(m_name, m_size, colour, shell::SymbolWeight::regular,
                                       devicePixelRatioF()));
}

ToneLabel* formText(const QString& text, shell::TextStyle style, PaneTone tone, QWidget* parent) {
  auto* label = new ToneLabel(tone, parent);
  label->setFont(shell::textStyleFont(style));
  label->setWordWrap(true);
  label->setText(text);
  return label;
}

QPushButton* formButton(const QString& text, QWidget* parent) {
  // The shown text goes through withoutMnemonic, while the accessible name keeps the text as
  // given.
  auto* button = new QPushButton(withoutMnemonic(text), parent);
  button->setAccessibleName(text);
  return button;
}

void setCheckedQuietly(QAbstractButton& button, bool checked) {
  // The blocker holds the button's signals for this scope, so handlers connected to toggled() do
  // not act on a value they already have.
  const QSignalBlocker quiet(button);
  button.setChecked(checked);
}

SettingsForm* addSettingsForm(QWidget& pane, const char* objectName) {
  pane.setObjectName(QString::fromLatin1(objectName));
  auto* layout = new QVBoxLayout(&pane);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* form = new SettingsForm(&pane);
  layout->addWidget(form);
  return form;
}

QWidget* linkOrText(const QString& title, const std::optional<QUrl>& url, shell::UrlOpener& opener,
                    const char* objectName) {
  QWidget* shown = nullptr;
  if (url) {
    auto* link = new panel::LinkButton(title);
    // The opener is captured by reference and must outlive the link. The address is copied, so the
    // optional passed in may go away. With the link as context, the connection ends with it.
    QObject::connect(link, &QPushButton::clicked, link,
                     [&opener, address = *url] { opener.open(address); });
    shown = link;
  } else {
    // The link and the text are made without a parent; the caller's layout takes ownership.
    shown = formText(title, shell::TextStyle::body, PaneTone::plain);
  }
  shown->setObjectName(QString::fromLatin1(objectName));
  return shown;
}

QWidget* formLabelledRow(const QString& label, QLabel* value, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // The label's stretch of 1 pushes the value to the right edge.
  layout->addWidget(formText(label, shell::TextStyle::body, PaneTone::plain, row), 1);
  // The value is reparented into the row and forced to plain text, however it was made.
  value->setParent(row);
  value->setTextFormat(Qt::PlainText);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(value);
  return row;
}

}  // namespace zorvan::settings
