#!/usr/bin/env python3
"""Writes the TNEF samples of this folder byte by byte from the published TNEF format, without
any of the project's code, so that they stand in for streams written by other programs.

usage: make_samples.py  (writes samples/*.tnef next to this script)
"""
import os
import struct

LEVEL_MESSAGE, LEVEL_ATTACHMENT = 1, 2
attTnefVersion = 0x00089006
attOemCodepage = 0x00069007
attMessageClass = 0x00078008
attSubject = 0x00018004
attMAPIProps = 0x00069003
attRecipTable = 0x00069004
attAttachRenddata = 0x00069002
attAttachTitle = 0x00018010
attAttachData = 0x0006800F
attAttachment = 0x00069005

PT_LONG, PT_STRING8 = 0x0003, 0x001E


def attribute(level, ident, data, checksum=None):
    if checksum is None:
        checksum = sum(data) & 0xFFFF
    return struct.pack('<BII', level, ident, len(data)) + data + struct.pack('<H', checksum)


def padded(data):
    return data + b'\0' * (-len(data) % 4)


def prop_list(props):
    out = struct.pack('<I', len(props))
    for tag, value in props:
        ptype, pid = tag & 0xFFFF, tag >> 16
        out += struct.pack('<HH', ptype, pid)
        if ptype == PT_LONG:
            out += struct.pack('<i', value)
        elif ptype == PT_STRING8:
            text = value + b'\0'
            out += struct.pack('<II', 1, len(text)) + padded(text)
        else:
            raise ValueError(hex(tag))
    return out


def message(code_page, subject, body, recipient, attachments):
    out = struct.pack('<IH', 0x223E9F78, 0x4C21)
    out += attribute(LEVEL_MESSAGE, attTnefVersion, struct.pack('<I', 0x00010000))
    out += attribute(LEVEL_MESSAGE, attOemCodepage, struct.pack('<II', code_page, 0))
    out += attribute(LEVEL_MESSAGE, attMessageClass, b'IPM.Microsoft Mail.Note\0')
    out += attribute(LEVEL_MESSAGE, attSubject, subject + b'\0')
    out += attribute(LEVEL_MESSAGE, attMAPIProps, prop_list([
        (0x001A001E, b'IPM.Note'),
        (0x0037001E, subject),
        (0x1000001E, body),
    ]))
    if recipient:
        name, address = recipient
        row = prop_list([(0x3001001E, name), (0x3002001E, b'SMTP'), (0x3003001E, address),
                         (0x0C150003, 1)])
        out += attribute(LEVEL_MESSAGE, attRecipTable, struct.pack('<I', 1) + row)
    for name, data in attachments:
        out += attachment(name, data)
    return out


def attachment(name, data, data_checksum=None):
    out = attribute(LEVEL_ATTACHMENT, attAttachRenddata,
                    struct.pack('<HIHHI', 1, 0xFFFFFFFF, 0, 0, 0))
    out += attribute(LEVEL_ATTACHMENT, attAttachTitle, name + b'\0')
    out += attribute(LEVEL_ATTACHMENT, attAttachData, data, data_checksum)
    out += attribute(LEVEL_ATTACHMENT, attAttachment, prop_list([
        (0x3707001E, name), (0x37050003, 1)]))
    return out


def text_file(lines):
    return ''.join(line + '\r\n' for line in lines).encode('ascii')


def samples():
    first = text_file(['first attachment'] * 40)
    second = bytes(range(256)) * 8
    yield 'cyrillic-1251', message(
        1251, 'Отчёт за март'.encode('cp1251'),
        'Добрый день!\r\nСм. вложение.\r\n'.encode('cp1251'),
        ('Иван Петров'.encode('cp1251'), b'ivan@example.org'),
        [('отчёт.txt'.encode('cp1251'), first)])
    yield 'chinese-936', message(
        936, '会议纪要'.encode('gbk'), '大家好，\r\n附件是会议纪要。\r\n'.encode('gbk'),
        ('张伟'.encode('gbk'), b'zhang@example.org'),
        [('纪要.txt'.encode('gbk'), first)])
    good = message(1252, b'Two files', b'See the attachments.\r\n', None, [])
    yield 'bad-checksum', good + attachment(b'first.txt', first, data_checksum=0x1234) + \
        attachment(b'second.bin', second)
    whole = good + attachment(b'first.txt', first) + attachment(b'second.bin', second)
    yield 'cut-attachment', whole[:len(whole) - 700]
    # An attribute of a level no reader knows after everything else, as some writers leave one.
    yield 'unknown-level', whole + attribute(9, attAttachment, prop_list([(0x37050003, 1)]))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'samples')
    os.makedirs(folder, exist_ok=True)
    for name, data in samples():
        with open(os.path.join(folder, name + '.tnef'), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
