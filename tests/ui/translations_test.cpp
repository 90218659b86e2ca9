// The system's dialogs speak Chinese: Qt's own translation is installed at start.

#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

#include "app/translations.h"

using namespace zarvex;

class TranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void standard_buttons_and_dialogs_are_in_chinese() {
    // The translation is installed before the box is built, and the test stops here if none could
    // be installed.
    QVERIFY(install_qt_translations(*QCoreApplication::instance()));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                             QDialogButtonBox::Yes | QDialogButtonBox::No);
    const struct {
      QDialogButtonBox::StandardButton button;
      const char* text;
    } cases[] = {{QDialogButtonBox::Cancel, "取消"},
                 {QDialogButtonBox::Yes, "是"},
                 {QDialogButtonBox::No, "否"}};
    for (const auto& c : cases) {
      // Mnemonic marks are stripped so only the word is compared. For example, "是(&Y)" loses the
      // '&' to become "是(Y)", then loses "(Y)" to leave "是".
      QCOMPARE(buttons.button(c.button)
                   ->text()
                   .remove(u'&')
                   .remove(QStringLiteral("(Y)"))
                   .remove(QStringLiteral("(N)")),
               QString::fromUtf8(c.text));
    }
  }
};

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
