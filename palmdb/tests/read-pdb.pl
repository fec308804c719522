#!/usr/bin/perl
# Prints what Palm::PDB reads from a database file, one field a line, so a
# test can compare it with what it asked the writer for.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

# Palm::Raw registers itself for record databases only.
Palm::PDB::RegisterPRCHandlers("Palm::Raw", ["", ""]);

my $pdb = Palm::PDB->new;
$pdb->Load($ARGV[0]);
my $hex = sub { unpack("H*", $_[0] // "") };
my $resource = $pdb->{attributes}{resource} ? 1 : 0;
print "name=$pdb->{name}\n";
print "resource=$resource\n";
print "backup=", ($pdb->{attributes}{backup} ? 1 : 0), "\n";
print "version=$pdb->{version}\n";
print "ctime=$pdb->{ctime}\n";
print "mtime=$pdb->{mtime}\n";
print "modnum=$pdb->{modnum}\n";
print "type=$pdb->{type}\n";
print "creator=$pdb->{creator}\n";
print "appinfo=", $hex->($pdb->{appinfo}), "\n";
print "sort=", $hex->($pdb->{sort}), "\n";
if ($resource) {
    for my $r (@{$pdb->{resources}}) {
        print "resource $r->{type} $r->{id} ", $hex->($r->{data}), "\n";
    }
} else {
    for my $r (@{$pdb->{records}}) {
        printf "record %06x dirty=%d category=%d %s\n", $r->{id}, ($r->{attributes}{dirty} ? 1 : 0),
            $r->{category} // -1, $hex->($r->{data});
    }
}
