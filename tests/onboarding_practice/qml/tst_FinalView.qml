import QtQuick
import QtTest
import Tarrow.OnboardingPractice
import PracticeTest

// The final screen's entrance on the virtual clock and "Start Now!".
TestCase {
    id: testCase
    name: "FinalView"
    when: windowShown
    visible: true
    width: 1100
    height: 760

    Component {
        id: finalComp
        OnboardingFinalView {
            anchors.fill: parent
            onboarding: Harness.onboarding
            hotkeyText: Harness.hotkeyText()
        }
    }

    function init() { Harness.reset() }

    function test_entrance_timeline() {
        const page = createTemporaryObject(finalComp, testCase)
        compare(page.titleOpacity, 1) // the title starts at once (fading over 0.5 s)
        compare(page.subtitleOpacity, 0)
        compare(page.buttonOpacity, 0)
        compare(page.cardsAppeared, [false, false, false, false, false, false])
        Harness.advance(199)
        compare(page.subtitleOpacity, 0)
        Harness.advance(1)
        compare(page.subtitleOpacity, 1)
        Harness.advance(299) // 0.499 s
        compare(page.cardsAppeared[0], false)
        for (let i = 0; i < 6; ++i) {
            Harness.advance(i === 0 ? 1 : 80) // 0.50, 0.58, ... 0.90 s
            compare(page.cardsAppeared[i], true, "card " + i)
            if (i < 5) compare(page.cardsAppeared[i + 1], false, "card " + (i + 1))
        }
        Harness.advance(99) // 0.999 s
        compare(page.buttonOpacity, 0)
        Harness.advance(1)
        compare(page.buttonOpacity, 1)
    }

    function test_subtitle_and_title_texts() {
        Harness.saveRightAltHotkey()
        const page = createTemporaryObject(finalComp, testCase)
        const subtitle = findChild(page, "subtitle")
        compare(subtitle.text, "Just press and hold Right Alt, speak, and release when done.")
        const title = findChild(page, "title")
        verify(title.text.indexOf("<i>anywhere</i>") >= 0)
        verify(title.text.indexOf("_") < 0)
    }

    function test_start_now_completes_onboarding_only() {
        const page = createTemporaryObject(finalComp, testCase)
        Harness.advance(1300)
        verify(!Harness.onboardingCompleted())
        mouseClick(findChild(page, "startNowButton"))
        verify(Harness.onboardingCompleted())
        compare(Harness.tutorialCalls, 1)
    }
}
