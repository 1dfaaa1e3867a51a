program ProcTypes;

type
TProc = procedure (X: Integer);
TFunc = function (var A: Integer; const B: string): Boolean;
TNone = procedure;
TCount = Integer;

var
P: procedure;
F: function: Integer;
Handler: TProc;
Count: TCount;

procedure Run (Action: procedure; var Done: Boolean);
var
I: Integer;
begin
Action;
Done := True
end;

begin
Run (P, B)
end.
