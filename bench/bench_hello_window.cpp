// The smallest window program the toolkit makes: the yardstick the main
// program's start-up is measured against. Links nothing but the toolkit.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Hello"));
    window.show();
    return QApplication::exec();
}
