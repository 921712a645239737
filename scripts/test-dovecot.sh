#!/usr/bin/env bash
# A throw-away Dovecot for the front's tests: IMAP on 127.0.0.1 at a free port, run by the user
# who runs the tests, with the acl plugin, METADATA kept in a file dict and a master user. All its
# files live under DIR.
#
#   test-dovecot.sh start DIR            starts it; prints "dovecot listening imap 127.0.0.1:PORT"
#                                        With DIR/cert.pem and DIR/key.pem it also offers STARTTLS
#                                        and prints "dovecot listening imaps 127.0.0.1:PORT".
#   test-dovecot.sh user DIR LOGIN       adds or changes a user; the password is read from stdin
#   test-dovecot.sh master DIR LOGIN     sets the master user; the password is read from stdin
#   test-dovecot.sh stop DIR             stops it
set -euo pipefail

command=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)

# A crypt hash of the password on standard input, so that no password is written in clear.
hash_stdin() {
    local password
    IFS= read -r password
    printf '%s' "$password" | openssl passwd -6 -stdin
}

# Writes the passwd-files Dovecot reads from the logins and hashes kept so far, once the mail
# owner and folder are known (at start); Dovecot rereads a changed file by itself.
render() {
    [[ -f "$dir/ids" ]] || return 0
    local uid gid mail login hash name
    read -r uid gid mail <"$dir/ids"
    for name in users masters; do
        : >"$dir/$name.new"
        if [[ -f "$dir/$name.hashes" ]]; then
            while IFS=: read -r login hash; do
                printf '%s:%s:%s:%s::%s::\n' "$login" "$hash" "$uid" "$gid" "$mail/home/$login" >>"$dir/$name.new"
            done <"$dir/$name.hashes"
        fi
        mv "$dir/$name.new" "$dir/$name"
    done
}

case "$command" in
start)
    uid=$(id -u)
    gid=$(id -g)
    mkdir -p "$dir/state"
    mail="$dir/mail"
    userdb_owner=$(id -un)
    auth_user=$(id -un)
    if [[ $uid -eq 0 ]]; then
        # Dovecot gives no mail access as root: the mail belongs to "nobody", in a folder of its
        # own that "nobody" can reach (the test's folder is private to root).
        uid=$(id -u nobody)
        gid=$(id -g nobody)
        # (Not under TMPDIR: a test's TMPDIR is often private to root as well.)
        mail=$(mktemp -d /tmp/fl-dovecot-mail.XXXXXX)
        chmod 0755 "$mail"
        chown "$uid:$gid" "$mail"
        userdb_owner=nobody
        # The passwd-files stay in the test's private folder, which only root can read.
        auth_user=root
        # Root runs the logins and helpers as the package's own unprivileged users.
        internal=""
    else
        internal="default_internal_user = $(id -un)
default_internal_group = $(id -gn)
default_login_user = $(id -un)
service anvil {
  chroot =
}
service imap-login {
  chroot =
}"
    fi
    mkdir -p "$mail/run"
    echo "$mail" >"$dir/mail-root"
    echo "$uid $gid $mail" >"$dir/ids"
    render
    # Dovecot cannot announce a port of its own choosing: a random one that nobody answers on
    # is tried, and another one when Dovecot cannot bind it.
    for _attempt in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 40000))
        tls_port=$((port + 1))
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
        ssl="ssl = no"
        tls_listener="port = 0"
        if [[ -f "$dir/cert.pem" && -f "$dir/key.pem" ]]; then
            ssl="ssl = yes
ssl_cert = <$dir/cert.pem
ssl_key = <$dir/key.pem"
            tls_listener="address = 127.0.0.1
    port = $tls_port"
        fi
        cat >"$dir/dovecot.conf" <<CONF
base_dir = $mail/run
state_dir = $dir/state
instance_name = fl-test-$$
log_path = $dir/dovecot.log
protocols = imap
listen = 127.0.0.1
$ssl
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_master_user_separator = *
$internal
service imap-login {
  inet_listener imap {
    address = 127.0.0.1
    port = $port
  }
  inet_listener imaps {
    $tls_listener
  }
}
service imap {
  process_limit = 256
}
service auth-worker {
  user = $auth_user
}
service auth {
  user = $auth_user
  unix_listener auth-userdb {
    user = $userdb_owner
    mode = 0600
  }
}
passdb {
  driver = passwd-file
  args = scheme=SHA512-CRYPT $dir/masters
  master = yes
  result_success = continue
}
passdb {
  driver = passwd-file
  args = scheme=SHA512-CRYPT $dir/users
}
userdb {
  driver = passwd-file
  args = $dir/users
}
mail_location = maildir:~/Maildir:LAYOUT=fs
mail_plugins = acl
namespace inbox {
  inbox = yes
  separator = /
  prefix =
}
namespace shared {
  type = shared
  separator = /
  prefix = user/%%n/
  location = maildir:%%h/Maildir:LAYOUT=fs:INDEXPVT=~/Maildir/shared/%%n
  subscriptions = no
  list = children
}
mail_attribute_dict = file:%h/dovecot-attributes
protocol imap {
  mail_plugins = \$mail_plugins imap_acl
  imap_metadata = yes
}
plugin {
  acl = vfile
  acl_shared_dict = file:$mail/shared-mailboxes.db
  # A master login is held to the rights of the user it logs in as.
  acl_user = %u
  # Sharing with "anyone" (All users) is a GroupWare right; Dovecot forbids it unless told.
  acl_anyone = allow
}
CONF
        /usr/sbin/dovecot -c "$dir/dovecot.conf" -F </dev/null >>"$dir/dovecot.out" 2>&1 &
        echo $! >"$dir/dovecot.pid"
        for _ in $(seq 1 400); do
            if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
                echo "dovecot listening imap 127.0.0.1:$port"
                if [[ "$ssl" != "ssl = no" ]]; then
                    for _ in $(seq 1 100); do
                        (exec 3<>"/dev/tcp/127.0.0.1/$tls_port") 2>/dev/null && break
                        sleep 0.05
                    done
                    echo "dovecot listening imaps 127.0.0.1:$tls_port"
                fi
                exit 0
            fi
            kill -0 "$(cat "$dir/dovecot.pid")" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$(cat "$dir/dovecot.pid")" 2>/dev/null || true
    done
    echo "test-dovecot: Dovecot did not start; see $dir/dovecot.log" >&2
    cat "$dir/dovecot.log" >&2 || true
    exit 1
    ;;
user | master)
    file="$dir/users.hashes"
    [[ $command == master ]] && file="$dir/masters.hashes"
    login=$3
    [[ "$login" =~ ^[A-Za-z0-9._@-]+$ ]] || { echo "test-dovecot: bad login $login" >&2; exit 2; }
    hash=$(hash_stdin)
    touch "$file"
    grep -v "^$login:" "$file" >"$file.new" || true
    printf '%s:%s\n' "$login" "$hash" >>"$file.new"
    mv "$file.new" "$file"
    render
    ;;
stop)
    if [[ -f "$dir/dovecot.pid" ]]; then
        pid=$(cat "$dir/dovecot.pid")
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$pid" 2>/dev/null || true
        rm -f "$dir/dovecot.pid"
    fi
    if [[ -f "$dir/mail-root" ]]; then
        mail=$(cat "$dir/mail-root")
        [[ "$mail" == "$dir/mail" ]] || rm -rf "$mail"
        rm -f "$dir/mail-root" "$dir/ids"
    fi
    ;;
*)
    echo "usage: test-dovecot.sh start|user|master|stop DIR [LOGIN]" >&2
    exit 2
    ;;
esac
