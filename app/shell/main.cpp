// Entry point of the program; the main window arrives with the shell.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle("Kestrum");
  w.show();
  return app.exec();
}
