// Qt's default locale for a test's lifetime, the one before it put back at
// the end: a test that leaves another default behind hands the next test a
// QLocale() that disagrees with the chart kit's installed locale (under LANG=
// de_DE.UTF-8 a later dialog then wrote "220.8" where the kit wrote "220,8").
#pragma once

#include <QLocale>

namespace ks::test {

class QtDefaultLocale {
 public:
  explicit QtDefaultLocale(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
  ~QtDefaultLocale() { QLocale::setDefault(saved_); }
  QtDefaultLocale(const QtDefaultLocale&) = delete;
  QtDefaultLocale& operator=(const QtDefaultLocale&) = delete;

 private:
  QLocale saved_;
};

}  // namespace ks::test
