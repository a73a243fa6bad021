pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Auth

// "By continuing, I accept Tarrow's Terms of Service & Privacy Policy", the two links opening the
// web site in the browser.
Text {
    id: root
    required property AuthVisualCoordinator coordinator

    text: coordinator.termsText
    textFormat: Text.StyledText
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    color: Theme.withOpacity(Theme.black, 0.6)
    linkColor: Theme.primary
    font.family: Theme.fontFamily
    font.pixelSize: 12
    Layout.fillWidth: true
    onLinkActivated: link => root.coordinator.openTermsLink(link)

    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
