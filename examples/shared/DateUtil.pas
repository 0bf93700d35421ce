unit DateUtil;

{ Date helpers the ledger's units share. }

interface

function MonthName(D: TDateTime): string;

implementation

uses SysUtils;

const
  Months: array[1..12] of string[9] = ('January', 'February', 'March',
    'April', 'May', 'June', 'July', 'August', 'September', 'October',
    'November', 'December');

function MonthName(D: TDateTime): string;
var
  Y, M, Day: Word;
begin
  DecodeDate(D, Y, M, Day);
  MonthName := Months[M] + ' ' + IntToStr(Y);
end;

end.
