#!/bin/sh
# Builds image.bin from romweld.ini in the current folder and prints its
# check word, with romweld and sumscan on PATH.
#
# set -e stops the script at the first non-zero status: romweld's when the
# image is not what the configuration asks for, and the earlier image.bin
# then stays as it was. A warning (a malformed line) ends with status 0:
# romweld's message is shown and the script goes on.
set -e

romweld
crc=$(sumscan image.bin)
echo "image.bin: $crc"
