program Deep;
{ A record stands under its keyword while its fields fit under the indentation cap (half
the line length); one further right is laid out from its line. }
type
Point = record
X, Y: Integer;
end;
TextRec = {$ifdef VER2_6} packed {$endif} record
Handle: Word;
{$ifdef BIG}
Mode: LongInt;
{$endif}
case Byte of
0: (Name: array[0..3] of Char);
1: (Code: Integer);
end;
Shape = object
Kind: Byte;
end;
var
T: TextRec;
begin
end.
