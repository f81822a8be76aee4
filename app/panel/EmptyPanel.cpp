#include "app/panel/EmptyPanel.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/panel/StyledLabel.h"
#include "app/panel/logic/UITheme.h"
#include "app/shell/icons/Symbols.h"

namespace zorvan::panel {
namespace {

using UITheme::Foreground;

// The symbol, drawn in the tertiary style of the current palette.
class SymbolLabel final : public QWidget {
 public:
  explicit SymbolLabel(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  void setName(const QString& name) {
    m_name = name;
    update();
  }

  QSize sizeHint() const override {
    const int side = static_cast<int>(EmptyPanel::kSymbolSize);
    return {side, side};
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    const QImage image = m_symbols.image(m_name, EmptyPanel::kSymbolSize,
                                         UITheme::foreground(palette(), Foreground::tertiary),
                                         shell::SymbolWeight::light, devicePixelRatioF());
    painter.drawImage(
        QRectF(QPointF(0, 0), QSizeF(EmptyPanel::kSymbolSize, EmptyPanel::kSymbolSize)), image);
  }

 private:
  QString m_name;
  shell::SymbolCache m_symbols{8};
};

}  // namespace

EmptyPanel::EmptyPanel(const EmptyPanelContent& content, QWidget* parent)
    : QWidget(parent),
      m_symbol(new SymbolLabel(this)),
      m_title(new StyledLabel(Foreground::secondary, this)),
      m_note(new StyledLabel(Foreground::secondary, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
  layout->setSpacing(kSpacing);
  layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
  for (StyledLabel* label : {m_title, m_note}) {
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(label);
  }
  m_title->setFont(UITheme::bodyBoldFont());
  m_note->setFont(UITheme::subFont());
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  setContent(content);
}

void EmptyPanel::setContent(const EmptyPanelContent& content) {
  m_content = content;
  static_cast<SymbolLabel*>(m_symbol)->setName(content.icon);
  m_title->setText(content.title);
  m_note->setText(content.note.value_or(QString()));
  m_note->setVisible(content.note.has_value());
}

}  // namespace zorvan::panel
