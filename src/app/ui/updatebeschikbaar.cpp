#include "app/ui/updatebeschikbaar.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include "core/settings_store.h"
#include "core/update_check.h"

QPointer<Updatebeschikbaar> Updatebeschikbaar::instance_;

namespace {
// Setting that names the product's web page.
constexpr const char* kProductPageSetting = "ProductPage";
}  // namespace

Updatebeschikbaar* Updatebeschikbaar::Instance() {
  if (!instance_) {
    instance_ = new Updatebeschikbaar();
    instance_->show();
  }
  return instance_;
}

Updatebeschikbaar* Updatebeschikbaar::Current() { return instance_; }

QString Updatebeschikbaar::ProductPage() {
  std::string page = DECLenFUNCTIES::sGetALGEMEEN(kProductPageSetting);
  if (page.empty()) page = DECLenFUNCTIES::sGetALGEMEEN(DECLenFUNCTIES::kUpdateServerSetting);
  return QString::fromStdString(page).trimmed();
}

Updatebeschikbaar::Updatebeschikbaar() : QWidget(nullptr) {
  setObjectName("Updatebeschikbaar");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Nieuwe versie");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kWidth, kHeight);

  Label1 = new QLabel("Een nieuwe versie van de Sorvex is beschikbaar!", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(13, 8, 503, 19);
  Label1->setAlignment(Qt::AlignCenter);

  // The message comes from a server: shown as plain text, never as markup.
  TAupdate = new QPlainTextEdit(this);
  TAupdate->setObjectName("TAupdate");
  TAupdate->setGeometry(13, 39, 513, 150);
  TAupdate->setFrameShape(QFrame::StyledPanel);
  TAupdate->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  TAupdate->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TAupdate->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  TAupdate->setTabChangesFocus(true);
  QPalette pal = TAupdate->palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  TAupdate->setPalette(pal);

  Button1 = new QPushButton("Ga naar website", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(175, 201, 203, 32);
  Button1->setAutoDefault(false);
  Button2 = new QPushButton("Annuleren", this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(175, 245, 203, 32);
  Button2->setAutoDefault(false);

  setTabOrder(Button1, Button2);
  setTabOrder(Button2, TAupdate);

  connect(Button1, &QPushButton::clicked, this, &Updatebeschikbaar::Button1_Action);
  connect(Button2, &QPushButton::clicked, this, &Updatebeschikbaar::Button2_Action);
}

void Updatebeschikbaar::Button1_Action() {
  // Handed to the desktop's browser; no shell, and only web addresses.
  const QUrl url(ProductPage(), QUrl::StrictMode);
  if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http")) QDesktopServices::openUrl(url);
}

void Updatebeschikbaar::Button2_Action() { close(); }
