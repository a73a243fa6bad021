pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Auth

// "By continuing, I accept Tarrow's Terms of Service & Privacy Policy", centred on two lines; the
// two page names are link buttons (Tab stops) that open the web site in the browser.
Column {
    id: root
    required property AuthVisualCoordinator coordinator

    spacing: 2
    Layout.fillWidth: true

    component Words: Text {
        color: Theme.withOpacity(Theme.black, 0.6)
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }
    component Link: SimpleScaleButton {
        required property string url
        font.pixelSize: 12
        font.weight: Font.Bold
        onClicked: root.coordinator.openTermsLink(url)
    }

    Words {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "By continuing, I accept Tarrow's"
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        Link {
            objectName: "termsLink"
            text: "Terms of Service"
            url: root.coordinator.termsUrl
        }
        Words { text: " & " }
        Link {
            objectName: "privacyLink"
            text: "Privacy Policy"
            url: root.coordinator.privacyUrl
        }
    }
}
