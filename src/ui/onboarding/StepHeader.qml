import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Onboarding

// A step's title (24, medium) and its text (14, 90 %), 12 apart; the text may carry inline styling.
ColumnLayout {
    id: root
    property string title
    property string subtitle
    spacing: 12
    Layout.fillWidth: true

    Text {
        Layout.fillWidth: true
        text: root.title
        font.family: Theme.fontFamily
        font.pixelSize: 24
        font.weight: Font.Medium
        color: Theme.black
        wrapMode: Text.WordWrap
    }
    Text {
        objectName: "stepSubtitle"
        Layout.fillWidth: true
        visible: root.subtitle.length > 0
        text: OnboardingText.styled(root.subtitle)
        textFormat: Text.StyledText
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.black
        opacity: 0.9
        wrapMode: Text.WordWrap
    }
}
