#pragma once
// The application object: one per process, with the program's version data
// and the hand-over of documents that the desktop gives to the running
// program.
#include <QApplication>
#include <filesystem>

class App : public QApplication {
  Q_OBJECT

 public:
  App(int& argc, char** argv);

  // A file handed over by the desktop: read it in the main window (made
  // first when it is not open). Nothing happens for a file that is gone.
  void Event_OpenDocument(const std::filesystem::path& file);

 protected:
  bool event(QEvent* event) override;
};

// The application object.
App* TheApp();
