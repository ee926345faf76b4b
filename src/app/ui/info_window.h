#pragma once
// The about window: product name and version, the logos, the maker's line
// and a link to the maker's site. Not modal; one shared instance that OK
// closes and discards.
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

class info : public QWidget {
 public:
  // The open window, or a new one centred over the main window.
  static info* Instance();
  static info* Current();
  // Shows the shared window without waiting.
  static void ShowShared();

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QWidget* Canvas1 = nullptr;
  QWidget* Canvas2 = nullptr;
  QPushButton* OKknop = nullptr;

  // The maker's site: the setting "MakerSite", else the update server, else
  // the build's own address.
  static QString MakerSite();
  static constexpr const char* kDefaultMakerSite = "https://www.varnoko.example";

 private:
  info();
  static QPointer<info> instance_;
};
