#!/bin/sh
# The strip command of the package build: also drops the compiler's version stamps (.comment,
# .note), which the programs never read, as Debian's own packaging tools do.
exec strip --remove-section=.comment --remove-section=.note "$@"
