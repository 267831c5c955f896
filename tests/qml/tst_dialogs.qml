import QtQuick
import QtQuick.Controls
import QtTest
import "../../qml"

Item {
    id: root
    width: 800
    height: 600

    QtObject {
        id: fakeLoader
        property int cancelCount: 0
        function cancel() {
            cancelCount += 1;
        }
    }

    LoadingDialog {
        id: loadingDialog
        onCancelRequested: fakeLoader.cancel()
    }

    ErrorDialog {
        id: errorDialog
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function openAndSettle(dialog) {
            dialog.open();
            tryCompare(dialog, "opened", true);
        }

        function init() {
            fakeLoader.cancelCount = 0;
        }

        function cleanup() {
            loadingDialog.close();
            errorDialog.close();
            tryCompare(loadingDialog, "visible", false);
            tryCompare(errorDialog, "visible", false);
        }

        function test_loadingSurvivesEscapeAndOutsideClicks() {
            openAndSettle(loadingDialog);
            keyClick(Qt.Key_Escape);
            mouseClick(root, 5, 5);
            verify(loadingDialog.visible, "only Cancel or the loader may end the loading dialog");
            compare(fakeLoader.cancelCount, 0);
        }

        function test_loadingCancelStopsTheLoader() {
            openAndSettle(loadingDialog);
            const cancelButton = loadingDialog.footer.itemAt(0);
            verify(cancelButton !== null);
            mouseClick(cancelButton);
            compare(fakeLoader.cancelCount, 1);
            tryCompare(loadingDialog, "visible", false);
        }

        function test_loadingProgressFollows() {
            loadingDialog.progress = 0.25;
            openAndSettle(loadingDialog);
            loadingDialog.progress = 0.75;
            compare(loadingDialog.progress, 0.75);
        }

        function test_errorShowsTextAndClosesOnEscapeOrOk() {
            errorDialog.text = "Could not decode the file";
            openAndSettle(errorDialog);
            compare(errorDialog.text, "Could not decode the file");
            keyClick(Qt.Key_Escape);
            tryCompare(errorDialog, "visible", false);

            openAndSettle(errorDialog);
            mouseClick(errorDialog.footer.itemAt(0));
            tryCompare(errorDialog, "visible", false);
        }
    }
}
