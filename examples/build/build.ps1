# Builds image.bin from romweld.ini in the current folder and prints its
# check word, with romweld.exe and sumscan.exe on PATH. Ends with the
# status of the tool that failed; the earlier image.bin then stays as it
# was. A warning (a malformed line) ends with status 0 and the script goes
# on.
#
# A native program's status is in $LASTEXITCODE, and a non-zero one stops
# no script by itself. The check word and some messages end with no
# newline: Write-Host '' puts what follows on a line of its own.
romweld
if ($LASTEXITCODE -ne 0) {
    Write-Host ''
    Write-Host "romweld failed with status $LASTEXITCODE"
    exit $LASTEXITCODE
}
sumscan image.bin
$status = $LASTEXITCODE
Write-Host ''
if ($status -ne 0) {
    Write-Host "sumscan failed with status $status"
    exit $status
}
