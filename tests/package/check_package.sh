#!/usr/bin/env bash
# check_package.sh SOURCE_DIR BUILD_DIR VERSION
#
# Builds the Debian package from the build in BUILD_DIR (scripts/package.sh)
# and checks it: the files it lays out, its control fields, a stripped
# program, lintian without errors, the desktop entry and the AppStream
# metadata; then unpacks it into a read-only root and runs it from there as
# an ordinary account (as root: nobody) with a fresh home: --version, a
# backup, the print of a stored receipt and the window up to its login. The
# data folder appears under that home; nothing is written into the root.
# Exit status 77 (skipped) when the packaging tools are missing.
set -euo pipefail
src=$1 build=$2 version=$3

for tool in cpack dpkg-deb dpkg-shlibdeps file python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d /tmp/kpb-package.XXXXXX)
chmod 755 "$work"
gui=""
cleanup() {
  [ -n "$gui" ] && kill "$gui" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$(BUILD_DIR=$build PACKAGE_DIR=$work/dist bash "$src/scripts/package.sh" --no-build | tail -n 1)
[ "$(basename "$deb")" = "kaipiaobao_${version}_amd64.deb" ] || fail "the package is named $(basename "$deb")"

echo "== contents"
dpkg-deb -c "$deb" | tee "$work/listing"
awk '{ print $6 }' "$work/listing" | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort > "$work/paths"
expected=(
  /usr/bin/kaipiaobao
  /usr/share/kaipiaobao/Data/Data.mdb
  /usr/share/kaipiaobao/Data/Config.ini
  /usr/share/applications/cn.qingchuan.kaipiaobao.desktop
  /usr/share/metainfo/cn.qingchuan.kaipiaobao.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/kaipiaobao.svg
  /usr/share/man/man1/kaipiaobao.1.gz
  /usr/share/man/zh_CN/man1/kaipiaobao.1.gz
  /usr/lib/systemd/user/kaipiaobao-backup.service
  /usr/lib/systemd/user/kaipiaobao-backup.timer
  /usr/share/doc/kaipiaobao/copyright
  /usr/share/doc/kaipiaobao/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/kaipiaobao.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/paths" || fail "the package lacks $path"
done
templates=$(grep -c '^/usr/share/kaipiaobao/Data/Template/.*\.fr3$' "$work/paths" || true)
[ "$templates" -eq "$(find "$src/data/Template" -name '*.fr3' | wc -l)" ] || fail "$templates templates in the package"
outside=$(grep -v '^/usr' "$work/paths" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
# root's, readable by all, nothing writable but by root, only the program executable.
awk '$2 != "root/root" { print "owner: " $0 }
     $1 ~ /^-/ && $1 != "-rw-r--r--" && $6 != "./usr/bin/kaipiaobao" { print "mode: " $0 }
     $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "mode: " $0 }' "$work/listing" > "$work/odd"
[ ! -s "$work/odd" ] || fail "$(cat "$work/odd")"

echo "== control"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends | tee "$work/control"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
for dep in libqt6core6 libqt6widgets6 libsqlite3-0 libqt6sql6-sqlite fonts-noto-cjk; do
  dpkg-deb -f "$deb" Depends | grep -q "\b$dep\b" || fail "Depends lacks $dep"
done
for dep in libqt6sql6-psql postgresql-client-15; do
  dpkg-deb -f "$deb" Recommends | grep -q "\b$dep\b" || fail "Recommends lacks $dep"
done

dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/kaipiaobao
file "$program" | grep -q ', stripped' || fail "the program is not stripped: $(file "$program")"
echo "the program: $(stat -c %s "$program") bytes, stripped"

if command -v lintian >/dev/null; then
  echo "== lintian"
  # Once: it is the slowest of the checks.
  lintian --fail-on error --tag-display-limit 0 --info "$deb" \
    > "$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian found errors"; }
  cat "$work/lintian"
else
  echo "lintian is not installed: not run"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/root/usr/share/applications/cn.qingchuan.kaipiaobao.desktop" ||
    fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/cn.qingchuan.kaipiaobao.metainfo.xml" ||
    fail "appstreamcli validate"
fi

echo "== run as an ordinary account from a read-only root"
chmod -R a-w "$work/root"
home=$work/home
mkdir "$home"
runas=()
if [ "$(id -u)" -eq 0 ]; then
  # An account without privileges; nobody's home does not exist, so the
  # fresh home is its for the run.
  chown 65534:65534 "$home"
  runas=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
as_account() {
  (cd "$home" && "${runas[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 "$@")
}
find "$work/root" -printf '%p %s %m %T@\n' | sort > "$work/before"
data=$home/.local/share/kaipiaobao/Data

out=$(as_account "$program" --version)
[ "$out" = "青川开票宝（kaipiaobao）$version" ] || fail "--version said: $out"
[ ! -e "$home/.local" ] || fail "--version made a data folder"

as_account "$program" backup > "$work/backup.out" 2> "$work/backup.err" || fail "backup: $(cat "$work/backup.err")"
grep -qF "已建立数据目录“$data”" "$work/backup.err" || fail "the data folder was not told: $(cat "$work/backup.err")"
backup=$(cat "$work/backup.out")
case "$backup" in "$home/青川开票宝（备份目录）/Data_"*.bak) ;; *) fail "backup printed: $backup" ;; esac
[ -f "$backup" ] || fail "no backup at $backup"
[ "$(stat -c %a "$data")" = 700 ] && [ "$(stat -c %a "$data/Data.mdb")" = 600 ] ||
  fail "the data folder is not the account's alone: $(stat -c '%a %U' "$data" "$data/Data.mdb")"

# A stored receipt, written as the account would store it.
as_account python3 -c '
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayUnit, TotalMoney, TotalMoneyBig) "
           "values (?, ?, ?, ?, ?)", ("PKG0001", "2026-12-14 09:00:00", "包装测试", 12.5, "壹拾贰元伍角"))
db.execute("insert into tb_ReceiptDetail ([index], ReceiptNO, Product, ProUnit, Price, Num, SubTotal) "
           "values (1, ?, ?, ?, ?, ?, ?)", ("PKG0001", "木耳", "斤", 12.5, 1, 12.5))
db.commit()' "$data/Data.mdb"
as_account "$program" print --receipt PKG0001 --pdf "$home/receipt.pdf" 2> "$work/print.err" ||
  fail "print: $(cat "$work/print.err")"
[ -s "$home/receipt.pdf" ] || fail "print wrote no PDF"
if command -v pdftotext >/dev/null; then
  pdftotext "$home/receipt.pdf" - | tr -d ' \n' | grep -q PKG0001 || fail "the PDF lacks the receipt number"
fi

# The window, offscreen, up to its login: it then holds the store open.
(cd "$home" && exec "${runas[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  "$program" 2> "$work/gui.err") &
gui=$!
for _ in $(seq 150); do
  pid=$(pgrep -P "$gui" -x kaipiaobao || true)
  [ -z "$pid" ] && pid=$gui
  if ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "$data/Data.mdb$"; then break; fi
  kill -0 "$gui" 2>/dev/null || fail "the window ended: $(cat "$work/gui.err")"
  sleep 0.2
done
ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "$data/Data.mdb$" || fail "the window did not open the store"
kill "$gui"; wait "$gui" 2>/dev/null || true; gui=""
[ ! -s "$work/gui.err" ] || fail "the window said: $(cat "$work/gui.err")"

find "$work/root" -printf '%p %s %m %T@\n' | sort > "$work/after"
diff "$work/before" "$work/after" || fail "something changed in the installed root"
echo "the package passed its checks"
