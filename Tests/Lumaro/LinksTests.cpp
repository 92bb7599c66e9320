#include "Lumaro/BuildInfo.h"
#include "Lumaro/Menu/Links.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(Links, WebPagesAreValidWebAddresses) {
    for (const QUrl& url : {Links::help(), Links::whatsNew()}) {
        EXPECT_TRUE(url.isValid()) << url.toString().toStdString();
        EXPECT_TRUE(url.scheme() == "https" || url.scheme() == "http") << url.toString().toStdString();
        EXPECT_FALSE(url.host().isEmpty());
    }
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+ \\(\\d+\\)$").match(Links::version()).hasMatch())
        << Links::version().toStdString();
}

TEST(Links, FeedbackMailCarriesTheVersionInItsSubject) {
    const QString address = QString::fromUtf8(BuildInfo::feedbackAddress.data());
    const QString versions[] = {"0.1.0 (1)", "1.0 & more #2+3=5 ?x", "2.0 (ünï)"};
    for (const QString& version : versions) {
        const QUrl url = Links::feedback(version);
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), "mailto");
        EXPECT_EQ(url.path(), address);
        const QUrlQuery query(url);
        ASSERT_EQ(query.queryItems().size(), 1) << url.toString().toStdString();
        EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Lumaro " + version + " feedback");
    }
    EXPECT_EQ(Links::feedback("0.1.0 (1)").toEncoded(),
              "mailto:" + address.toUtf8() + "?subject=Lumaro%200.1.0%20%281%29%20feedback");
}

} // namespace
} // namespace lumaro
