#!/usr/bin/env bash
# The core knows no window: no file below core/ or cli/ includes a Qt header
# other than Qt Core's, and the command line, which is the core and its
# commands, loads Qt Core and no window system.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
set -eo pipefail

qt_core=${PELBURY_QT_CORE_HEADERS:?}
[ -f "$qt_core/QObject" ] || fail "no Qt Core headers in $qt_core"

# Every #include <Q...> or <Qt.../...> there, as FILE:LINE:HEADER.
qt_includes() {
  grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q[^>]*>' "$@" --include='*.h' --include='*.cpp' \
    | sed -E 's/#[[:space:]]*include[[:space:]]*<([^>]*)>$/\1/; s/:[[:space:]]*/:/2'
}
# A header of Qt Core: bare (<QString>) or in its module's directory (<QtCore/QString>).
core_header() {
  case $1 in
    QtCore/*) [ -f "$qt_core/${1#QtCore/}" ] ;;
    */*) false ;;
    *) [ -f "$qt_core/$1" ] ;;
  esac
}
holds_to_core() {   # holds_to_core DIR...: fails naming each include of another Qt module
  local bad=0 where header
  while IFS= read -r line; do
    where=${line%:*} header=${line##*:}
    core_header "$header" || { echo "  $where includes <$header>"; bad=1; }
  done < <(qt_includes "$@")
  return $bad
}

cd "$PELBURY_SOURCE_DIR"
check "core/ and cli/ include Qt Core's headers alone" holds_to_core core cli

# The fixture shows that a header of another module is seen.
mkdir -p "$T/core"
printf '#include <QDateTime>\n#include <QWidget>\n  #  include <QtGui/QColor>\n' >"$T/core/Sample.cpp"
found=$(holds_to_core "$T/core" || true)
check "a Qt Widgets or Gui include below core/ is named" \
  test "$found" = "  $T/core/Sample.cpp:2 includes <QWidget>
  $T/core/Sample.cpp:3 includes <QtGui/QColor>"

needed=$(readelf -d "$prog" | awk '/NEEDED/ { print $NF }')
check "the command line links Qt Core" grep -q 'libQt6Core' <<<"$needed"
check "the command line loads no window system" \
  bash -c '! grep -qE "libQt6(Gui|Widgets|PrintSupport|Network)|libxcb|libGL" <<<"$1"' _ "$needed"
