#include <QApplication>

// The program opens and closes cleanly; its windows arrive with their parts.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillstead"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane Quillstead"));
    return 0;
}
