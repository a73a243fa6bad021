import QtQuick
import QtQuick.Window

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
}
