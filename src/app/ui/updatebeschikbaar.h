#pragma once
// The notice that a newer version of the program is available, with its
// release message and a button that opens the product's web page.
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class Updatebeschikbaar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 536;
  static constexpr int kHeight = 297;

  // The open notice, or a new one (shown) when none is open.
  static Updatebeschikbaar* Instance();
  // The open notice, or null.
  static Updatebeschikbaar* Current();

  // The product page: the setting "ProductPage", else the update server's
  // address. Empty when neither is set.
  static QString ProductPage();

  QLabel* Label1;
  QPlainTextEdit* TAupdate;
  QPushButton* Button1;
  QPushButton* Button2;

 private:
  Updatebeschikbaar();
  void Button1_Action();
  void Button2_Action();

  static QPointer<Updatebeschikbaar> instance_;
};
