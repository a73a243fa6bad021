import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// One language of the grid; selected cards are tinted and outlined.
SimpleScaleButton {
    id: root
    required property string code
    required property string displayName
    property bool isSelected: false
    signal select()

    pressedScale: 0.97
    onClicked: root.select()
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    Accessible.name: displayName

    background: Rectangle {
        radius: 8
        color: root.isSelected ? "#F6F6FF" : Theme.withOpacity(Theme.lightGrey, 0.3)
        border.width: root.isSelected ? 1.5 : 0
        border.color: Qt.rgba(0x9C / 255, 0xA2 / 255, 1, 0.5)
    }
    // A trailing flag is kept whole: only the name gives way to a narrow card.
    readonly property var nameAndFlag: {
        // A country's flag (two regional letters) or a tagged flag (a black flag and its tag letters,
        // or the black flag alone).
        const m = displayName.match(/^(.*?)\s*((?:\uD83C[\uDDE6-\uDDFF]){2}|\uD83C\uDFF4(?:\uDB40[\uDC20-\uDC7F])*)$/)
        return m ? [m[1], m[2]] : [displayName, ""]
    }

    contentItem: RowLayout {
        spacing: 4
        Text {
            objectName: "languageName"
            Layout.fillWidth: true
            text: root.nameAndFlag[0]
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.black
            // A long name ("Chinese Traditional") takes a second line rather than losing its end.
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            objectName: "languageFlag"
            visible: text.length > 0
            text: root.nameAndFlag[1]
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
    }
}
