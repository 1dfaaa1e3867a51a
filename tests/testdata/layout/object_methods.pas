program Objects;

type
PPoint = ^TPoint;
TPoint = object
X, Y: Integer;
constructor Init (AX, AY: Integer);
destructor Done; virtual;
procedure Show;
end;

var
Origin: TPoint;
constructor TPoint.Init (AX, AY: Integer);
begin
X := AX;
Y := AY
end;

const
Limit = 10;
destructor TPoint.Done;
begin
end;

procedure TPoint.Show; assembler;
var
Temp: Word;
asm
MOV AX, Temp
end;

begin
Origin.Init (1, 2)
end.
