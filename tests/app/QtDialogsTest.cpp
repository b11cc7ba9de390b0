/*
 * Checks that the non-blocking information call returns while its message box is still open. It
 * then finds that box among the top-level widgets, checks its title, text and single OK button,
 * and confirms that clicking the button destroys it.
 */
#include "app/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QtTest>

using namespace zelvan::app;

class QtDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // The scheduler goes on while the box waits for whoever comes to the screen; closing it frees it.
    void informationWithoutWaitingReturnsAtOnce() {
        QtDialogs dialogs;
        dialogs.showInformationWithoutWaiting(QStringLiteral("De rapportdatabase is niet bereikbaar"));

        // The box is found by scanning every top-level widget, and the last QMessageBox seen is
        // kept, so a box left over from other code could be picked instead.
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QMessageBox*>(widget))
                box = candidate;
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QCOMPARE(box->windowTitle(), QStringLiteral("Viruv Zelvan® informatie"));
        QCOMPARE(box->text(), QStringLiteral("De rapportdatabase is niet bereikbaar"));
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("OK"));

        // QPointer clears itself when the box is destroyed, so deletion can be observed without
        // touching a dangling pointer.
        const QPointer<QMessageBox> watched(box);
        box->buttons().first()->click();
        // QTRY_VERIFY keeps the event loop running, so a deletion that waits for the loop has time
        // to happen.
        QTRY_VERIFY(watched.isNull());
    }
};

QTEST_MAIN(QtDialogsTest)
#include "QtDialogsTest.moc"
