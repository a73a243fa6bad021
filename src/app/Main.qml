import QtQuick
import QtQuick.Window
import Tarrow.Auth

Window {
    id: root
    width: 964
    height: 651
    minimumWidth: 964
    maximumWidth: 964
    minimumHeight: 651
    maximumHeight: 651
    visible: true
    title: "Dashboard"
    color: "#FFFFFF"

    // While nobody is signed in (an unconfirmed address counts as nobody), the sign-in flow.
    Loader {
        objectName: "signInFlow"
        anchors.fill: parent
        active: !AuthSessionGate.isSignedIn
        sourceComponent: AuthView {
            coordinator: AuthVisualCoordinator
        }
    }
}
