unit Shapes;

interface

type
TShape = record
X, Y: Integer;
case Kind: Byte of
0: (R: Integer);
1: (W, H: Integer;
Filled: Boolean);
end;
TNext = Integer;

TEvent = record
What: Word;
case Word of
0: ();
1: (Buttons: Byte;
Double: Boolean);
2: (case Integer of
0: (KeyCode: Word);
1: (CharCode: Char; ScanCode: Byte));
end;

var
Shape: TShape;

implementation

end.
