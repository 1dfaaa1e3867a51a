unit Parts;
{$mode objfpc}
interface
resourcestring
SHello = 'Hello';
SBye = 'Bye';
threadvar
Depth: Integer;
var
Count: Integer;
procedure Touch;
implementation
procedure Touch;
begin
Inc (Count);
end;
initialization
Count := 0;
Depth := 0;
finalization
Count := -1;
end.
