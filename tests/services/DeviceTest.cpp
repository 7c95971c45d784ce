/*
 * Checks that the Device service counts vibrations, filters addresses before handing them to a
 * replaceable backend, and logs what it refuses. Each test builds its own headless engine,
 * installs a lambda as the backend where it needs one, then compares the return value with the
 * service's public records and the captured log. The backend must be set before the call it is
 * meant to see.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/services/Device.h"

using namespace platform;

TEST(DeviceVibrate, CountsAndCallsTheBackend) {
    HeadlessDriver d;
    Device& dev = d.engine().Service<Device>();
    dev.Vibrate();  // no backend: nothing but the count
    int rumbles = 0;
    dev.SetVibrateBackend([&] { ++rumbles; });
    dev.Vibrate();
    dev.Vibrate();
    // Three calls were counted, but the first came before the backend was set, so two reached it.
    EXPECT_EQ(dev.vibrateCount, 3);
    EXPECT_EQ(rumbles, 2);
    EXPECT_EQ(dev.applicationIdentifier, "com.lastline.game");
    EXPECT_EQ(dev.productName, "Last Line");
}

TEST(DeviceOpenURL, OnlyPlainWebAndStoreAddressesReachTheBackend) {
    struct Case {
        const char* url;
        // The one expectation per row; the return value, backend calls, record and log count below
        // all follow from it.
        bool opens;
    } cases[] = {
        {"https://play.google.com/store/apps/details?id=com.lastline.game", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/a%20b#top", true},
        {"market://details?id=com.lastline.game", true},
        {"market://search?q=pub:Last%20Line&c=apps", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"/usr/bin/xterm", false},
        {"example.com", false},
        {"https:example.com", false},
        {"https:///path", false},
        {"market:", false},
        {"https://example.com/a b", false},
        {"https://example.com/\"; rm -rf ~", false},
        {"https://example.com/'$(reboot)'", false},
        {"https://example.com/`id`", false},
        {"https://example.com/\nsecond", false},
        {"-https://example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A fresh engine per row keeps the exact counts at 0 or 1; a shared one would carry
        // records and log lines into the next row.
        HeadlessDriver d;
        Device& dev = d.engine().Service<Device>();
        std::vector<std::string> passed;
        dev.SetUrlBackend([&](const std::string& u) {
            passed.push_back(u);
            return true;
        });
        EXPECT_EQ(dev.OpenURL(c.url), c.opens);
        EXPECT_EQ(passed.size(), c.opens ? 1u : 0u);
        // The record keeps the address as given: the upper-case HTTPS row is neither lowered nor
        // unescaped.
        EXPECT_EQ(dev.openedUrls, c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        // A refusal is a logged error; an opened address logs nothing.
        EXPECT_EQ(d.CapturedLog().size(), c.opens ? 0u : 1u);
        // EXPECT_EQ does not stop the test, so an empty log must be ruled out before indexing it.
        if (!c.opens && !d.CapturedLog().empty()) {
            EXPECT_EQ(d.CapturedLog()[0].level, LogLevel::Error);
        }
    }
}

TEST(DeviceOpenURL, BackendRefusalIsReportedAndNotRecorded) {
    HeadlessDriver d;
    Device& dev = d.engine().Service<Device>();
    EXPECT_TRUE(dev.OpenURL("https://example.com"));  // headless: accepted and recorded
    dev.SetUrlBackend([](const std::string&) { return false; });
    // Same form as the accepted address above, so the false comes from the backend's answer.
    EXPECT_FALSE(dev.OpenURL("https://example.org"));
    EXPECT_EQ(dev.openedUrls, std::vector<std::string>{"https://example.com"});
    ASSERT_EQ(d.CapturedLog().size(), 1u);
    EXPECT_EQ(d.CapturedLog()[0].level, LogLevel::Error);
}

TEST(DeviceOpenURL, RefusedTextIsLoggedPrintable) {
    HeadlessDriver d;
    // The hex escape ends at the bracket, so the text holds one escape character followed by [2J;
    // just that character becomes a question mark in the log.
    EXPECT_FALSE(d.engine().Service<Device>().OpenURL("ftp://x\x1b[2J"));
    ASSERT_EQ(d.CapturedLog().size(), 1u);
    const std::string& line = d.CapturedLog()[0].text;
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    EXPECT_NE(line.find("ftp://x?[2J"), std::string::npos);
}
